# A strategy that calls every function the engine registers in __main__ and every method of
# ContextInfo once, at the last bar of the history (where orders are queued and go to the host's
# trade commander at the next bar), with arguments of the registered signature: the sample
# account, 600000.SH and the other codes and dates of the sample data. Each call prints one line,
# "every_function: <name> ok" or "every_function: <name> <exception type>: <text>"; a registered
# name the table below has no call for prints "... NotCalled: no call in this script". The
# answers of the asynchronous services print "every_function reply: <name> ..." when they come.
# A last line counts the registered names and the calls.

import __main__

ACCOUNT = 'sample_account'
ACCOUNT_TYPE = 'stock'
CODE = '600000.SH'
OTHER = '000001.SZ'
OPTION = '10009001.SHO'
FUTURE = 'IF2603.IF'
BANK_NO = 'PB01'
BANK_ACCOUNT = '6222000011112222'
SECTOR = 'every_function'
KEY = 'every_function_key'
NAME = 'every_function'

done = False


def reply(name):
    """A callback of an asynchronous service: prints what the service answered."""
    def answered(*arguments):
        print('every_function reply: %s %s' % (name, ', '.join(short(a) for a in arguments)))
    return answered


def short(value):
    text = repr(value).replace('\n', ' ')
    return text if len(text) <= 60 else text[:57] + '...'


def on_timer(C):
    pass


def on_scheduled(C):
    pass


def trading_calls(C, price, timetag):
    """The trading and query functions, in their registration order."""
    p7 = (23, 1101, ACCOUNT, CODE, 11, price, 100.0)  # buy 100 shares at a limit price
    calls = [
        ('get_last_order_id', lambda: get_last_order_id(ACCOUNT, ACCOUNT_TYPE, 'order', '')),
        ('get_trade_detail_data', lambda: get_trade_detail_data(ACCOUNT, ACCOUNT_TYPE, 'position')),
        ('get_debt_contract', lambda: get_debt_contract(ACCOUNT)),
        ('get_assure_contract', lambda: get_assure_contract(ACCOUNT)),
        ('get_enable_short_contract', lambda: get_enable_short_contract(ACCOUNT)),
        ('passorder', lambda: passorder(*p7, NAME, 0, 'pass1', C)),
        ('algo_passorder', lambda: algo_passorder(*p7, NAME, 0, 'algo1', {'PriceType': 11, 'SingleNumMin': 100}, C)),
        ('smart_algo_passorder',
         lambda: smart_algo_passorder(*p7, NAME, 0, 'smart1', 'VWAP', '09:30:00', '15:00:00', {}, C)),
        ('get_ipo_data', lambda: get_ipo_data()),
        ('get_new_purchase_limit', lambda: get_new_purchase_limit(ACCOUNT)),
        ('get_DMA_whitelist', lambda: get_DMA_whitelist(ACCOUNT, ACCOUNT_TYPE)),
    ]
    # The order helpers: the first six on the stock account, the futures and credit ones on it too
    # (the account is neither, so the engine refuses them by their result).
    helpers = [('order_lots', 1.0), ('order_value', 2000.0), ('order_percent', 0.01), ('order_target_value', 60000.0),
               ('order_target_percent', 0.4), ('order_shares', 100.0), ('buy_close_tdayfirst', 1.0),
               ('buy_close_ydayfirst', 1.0), ('buy_open', 1.0), ('sell_close_tdayfirst', 1.0),
               ('sell_close_ydayfirst', 1.0), ('sell_open', 1.0), ('margincash_open', 100.0),
               ('margincash_close', 100.0), ('margincash_direct_refund', 100.0), ('marginsec_open', 100.0),
               ('marginsec_close', 100.0), ('marginsec_direct_refund', 100.0), ('credit_order_shares', 100.0),
               ('credit_order_lots', 1.0), ('credit_order_value', 2000.0), ('credit_order_percent', 0.01),
               ('credit_order_target_value', 60000.0), ('credit_order_target_percent', 0.4)]
    for index, (name, amount) in enumerate(helpers):
        function = getattr(__main__, name)
        code = FUTURE if 'close_' in name or name.endswith('_open') and 'margin' not in name else CODE
        if 'direct_refund' in name or index % 3 == 0:  # (code, amount, context, account)
            calls.append((name, lambda f=function, c=code, a=amount: f(c, a, C, ACCOUNT)))
        elif index % 3 == 1:  # (code, amount, price style, context, account=)
            calls.append((name, lambda f=function, c=code, a=amount: f(c, a, 'LATEST', C, accountID=ACCOUNT)))
        else:  # (code, amount, price style, price, context, account, quckTrade=)
            calls.append((name, lambda f=function, c=code, a=amount: f(c, a, 'FIX', price, C, ACCOUNT, quckTrade=0)))
    for side in ('buy', 'sell'):
        for mode in ('volume', 'weight', 'available'):
            name = 'group_hedge_order_%s_%s' % (side, mode)
            function = getattr(__main__, name)
            calls.append((name, lambda f=function: f(ACCOUNT, ACCOUNT, CODE, OTHER, 100.0, price, 'LATEST', C)))
    baskets = ['order', 'credit_order', 'margincash_open', 'margincash_close', 'marginsec_open', 'marginsec_close',
               'buy_open', 'sell_close_tdfirst', 'sell_close_ydfirst', 'sell_open', 'buy_close_tdfirst',
               'buy_close_ydfirst']
    for index, name in enumerate(['basket_accgroup_' + b for b in baskets] +
                                 ['basket_accgroup_%s_weight' % b for b in baskets] +
                                 ['basket_accgroup_order_accavailable']):
        function = getattr(__main__, name)
        if index % 3 == 0:  # (account, basket, quantity, context)
            calls.append((name, lambda f=function: f(ACCOUNT, NAME, 1.0, C)))
        elif index % 3 == 1:  # (account, basket, quantity, price style, context)
            calls.append((name, lambda f=function: f(ACCOUNT, NAME, 1.0, 'LATEST', C)))
        else:  # (account, basket, quantity, price style, price, context)
            calls.append((name, lambda f=function: f(ACCOUNT, NAME, 1.0, 'FIX', price, C)))
    calls += [
        ('order', lambda: order(23, 1101, CODE)),
        ('is_typed_stock', lambda: is_typed_stock(100003, 'SH', '600000')),
        ('cancel_task', lambda: cancel_task('1', ACCOUNT, ACCOUNT_TYPE, C)),
        ('pause_task', lambda: pause_task('1', ACCOUNT, ACCOUNT_TYPE, C)),
        ('resume_task', lambda: resume_task('1', ACCOUNT, ACCOUNT_TYPE, C)),
        ('query_credit_opvolume', lambda: query_credit_opvolume(ACCOUNT, [CODE], 23, 11, [price], 1, C)),
        ('get_value_by_order_id', lambda: get_value_by_order_id('1', ACCOUNT, ACCOUNT_TYPE, 'order')),
        ('cancel', lambda: cancel('1', ACCOUNT, ACCOUNT_TYPE, C)),
        ('can_cancel_order', lambda: can_cancel_order('1', ACCOUNT, ACCOUNT_TYPE)),
        ('do_order', lambda: do_order(C)),
        ('get_product_net_value', lambda: get_product_net_value(C.barpos, C)),
        ('get_result_records', lambda: get_result_records('BUYS', C.barpos, C)),
        ('get_industry_name_of_stock', lambda: get_industry_name_of_stock('CSRC', CODE)),
        ('get_trade_curve', lambda: get_trade_curve(C.barpos, C)),
        ('is_sector_stock', lambda: is_sector_stock('沪深300成分', 'SH', '600000')),
        ('get_amount', lambda: get_amount('SH', '600000', price, 100.0)),
        ('get_month', lambda: get_month(C)),
        ('get_bond_duedate', lambda: get_bond_duedate('SH', '110001')),
        ('get_bond_facevalue', lambda: get_bond_facevalue('SH', '110001')),
        ('get_bond_payment_frequency', lambda: get_bond_payment_frequency('SH', '110001')),
        ('get_bond_coupponrate', lambda: get_bond_coupponrate(timetag, 'SH', '110001')),
        ('get_bond_paymentdate', lambda: get_bond_paymentdate(timetag, 'SH', '110001')),
        ('get_bond_industry', lambda: get_bond_industry('SH', '110001')),
        ('get_bond_market', lambda: get_bond_market('110001')),
        ('get_bond_type', lambda: get_bond_type('SH', '110001')),
        ('get_bond_cirulation', lambda: get_bond_cirulation('SH', '110001')),
        ('get_bond_level', lambda: get_bond_level('SH', '110001')),
        ('get_bond_is_municipalbond', lambda: get_bond_is_municipalbond('SH', '110001')),
        ('get_bond_exchcity', lambda: get_bond_exchcity('SH', '110001')),
        ('get_bond_issueprice', lambda: get_bond_issueprice('SH', '110001')),
        ('get_bond_ipodate', lambda: get_bond_ipodate('SH', '110001')),
        ('get_fut_class_name', lambda: get_fut_class_name('IF', 'IF2603')),
        ('get_contract_name', lambda: get_contract_name('IF', 'IF2603')),
        ('build_ed_market_data', lambda: build_ed_market_data(NAME, CODE, [timetag], [price])),
        ('delete_ed_market_data', lambda: delete_ed_market_data(CODE)),
        ('calc_bond_interest', lambda: calc_bond_interest('SH', '110001', timetag, 100.0, 1)),
        ('get_margin_ratio', lambda: get_margin_ratio(ACCOUNT, 'SH', '600000')),
        ('get_order_callback_cache', lambda: get_order_callback_cache([], C)),
        ('get_account_callback_cache', lambda: get_account_callback_cache([], C)),
        ('get_deal_callback_cache', lambda: get_deal_callback_cache([], C)),
        ('get_position_callback_cache', lambda: get_position_callback_cache([], C)),
        ('get_ordererror_callback_cache', lambda: get_ordererror_callback_cache([], C)),
        ('get_credit_account_callback_cache', lambda: get_credit_account_callback_cache([], C)),
        ('get_credit_opvolume_cache', lambda: get_credit_opvolume_cache([], C)),
        ('set_auto_trade_callback', lambda: set_auto_trade_callback(C, True)),
        ('query_credit_account', lambda: query_credit_account(ACCOUNT, 1, C)),
        ('set_basket', lambda: set_basket({'name': NAME, 'brokerType': 2, 'stocks': [
            {'stock': CODE, 'optType': 23, 'triggerType': 0, 'triggerPrice': 0.0, 'quantity': 100, 'weight': 1.0}]})),
        ('get_basket', lambda: get_basket(NAME)),
        ('get_hkt_exchange_rate', lambda: get_hkt_exchange_rate(ACCOUNT, ACCOUNT_TYPE)),
        ('make_option_combination',
         lambda: make_option_combination(1, {OPTION: 1}, 1.0, ACCOUNT, 'STOCK_OPTION', NAME, C)),
        ('release_option_combination', lambda: release_option_combination('1', ACCOUNT, 'STOCK_OPTION', NAME, C)),
        ('get_comb_option', lambda: get_comb_option(ACCOUNT)),
        ('get_option_subject_position', lambda: get_option_subject_position(ACCOUNT)),
        ('get_closed_compacts', lambda: get_closed_compacts(ACCOUNT, 'CREDIT')),
        ('get_unclosed_compacts', lambda: get_unclosed_compacts(ACCOUNT, 'CREDIT')),
        ('request_general_file_c', lambda: request_general_file_c('notice.txt', reply('request_general_file_c'))),
        ('swap_income', lambda: swap_income(*p7, NAME, 0, 'swap1', 7, C)),
        ('query_swap_income_strategy', lambda: query_swap_income_strategy(ACCOUNT)),
        ('smt_query_quoter', lambda: smt_query_quoter(ACCOUNT, reply('smt_query_quoter'))),
        ('smt_query_quoter_sync', lambda: smt_query_quoter_sync(ACCOUNT)),
        ('smt_negotiate_order', lambda: smt_negotiate_order(ACCOUNT, 'group1', CODE, 14, 1000, 0.08,
                                                            {'subFareRate': 0.01, 'fineRate': 0.02},
                                                            reply('smt_negotiate_order'))),
        ('smt_bid_order', lambda: smt_bid_order(ACCOUNT, 'group1', CODE, 14, 1000, 0.08, reply('smt_bid_order'))),
        ('smt_appointment_order',
         lambda: smt_appointment_order(ACCOUNT, CODE, 20251219, 1000, 0.08, reply('smt_appointment_order'))),
        ('smt_batch_appointment_order', lambda: smt_batch_appointment_order(ACCOUNT, [
            {'orderCode': CODE, 'date': 20251219, 'amount': 1000, 'applyRate': 0.08}],
            reply('smt_batch_appointment_order'))),
        ('smt_appointment_cancel', lambda: smt_appointment_cancel(ACCOUNT, '1', reply('smt_appointment_cancel'))),
        ('smt_batch_appointment_cancel',
         lambda: smt_batch_appointment_cancel(ACCOUNT, '1', reply('smt_batch_appointment_cancel'))),
        ('smt_query_order', lambda: smt_query_order(ACCOUNT, reply('smt_query_order'))),
        ('smt_query_order_sync', lambda: smt_query_order_sync(ACCOUNT)),
        ('smt_query_compact', lambda: smt_query_compact(ACCOUNT, reply('smt_query_compact'))),
        ('smt_query_compact_sync', lambda: smt_query_compact_sync(ACCOUNT)),
        ('smt_compact_renewal',
         lambda: smt_compact_renewal(ACCOUNT, '1', '20251219', 30, 1000, 0.08, reply('smt_compact_renewal'))),
        ('smt_compact_return',
         lambda: smt_compact_return(ACCOUNT, '1', CODE, '20251219', 1000, reply('smt_compact_return'))),
        ('bank_transfer_in', lambda: bank_transfer_in(ACCOUNT, BANK_NO, BANK_ACCOUNT, '', 10.0, '', 'CNY',
                                                      reply('bank_transfer_in'))),
        ('bank_transfer_out', lambda: bank_transfer_out(ACCOUNT, BANK_NO, BANK_ACCOUNT, '', 5.0, '', 'CNY',
                                                        reply('bank_transfer_out'))),
        ('query_bank_info', lambda: query_bank_info(ACCOUNT, 'CNY')),
        ('query_bank_amount', lambda: query_bank_amount(ACCOUNT, BANK_NO, BANK_ACCOUNT, '', 'CNY')),
        ('query_bank_transfer_stream', lambda: query_bank_transfer_stream(ACCOUNT, '', '', '', '', '')),
        ('ctp_transfer_option_to_future',
         lambda: ctp_transfer_option_to_future(ACCOUNT, ACCOUNT, 1.0, reply('ctp_transfer_option_to_future'))),
        ('ctp_transfer_future_to_option',
         lambda: ctp_transfer_future_to_option(ACCOUNT, ACCOUNT, 1.0, reply('ctp_transfer_future_to_option'))),
    ]
    return calls


def data_calls(C, price):
    """The data and formula functions, in their registration order."""
    return [
        ('get_external_data_single_number', lambda: get_external_data_single_number('sample_single', 'SH', '600000')),
        ('get_external_data_single_string', lambda: get_external_data_single_string('sample_single', 'SH', '600000')),
        ('get_external_data_kline', lambda: get_external_data_kline('sample_kline', 'SH', '600000', '20251211')),
        ('ext_data', lambda: ext_data('SAMPLE_FLOW', CODE, C.barpos, C)),
        ('ext_data_rank', lambda: ext_data_rank('SAMPLE_FLOW', CODE, C.barpos, C)),
        ('ext_data_range', lambda: ext_data_range('SAMPLE_FLOW', CODE, '20251201', '20251217', C)),
        ('ext_data_rank_range', lambda: ext_data_rank_range('SAMPLE_FLOW', CODE, '20251201', '20251217', C)),
        ('get_factor_value', lambda: get_factor_value('SAMPLE_FLOW', CODE, C.barpos, C)),
        ('get_factor_rank', lambda: get_factor_rank('SAMPLE_FLOW', CODE, C.barpos, C)),
        ('call_vba', lambda: call_vba('MA.MA1', CODE, C)),
        ('get_top10_holder', lambda: get_top10_holder([CODE], 'top10', '20250101', '20251231', '')),
        ('get_holder_number', lambda: get_holder_number([CODE], '20250101', '20251231', '')),
        ('turnover_rate', lambda: turnover_rate([CODE], '20251201', '20251217')),
        ('get_etf_info', lambda: get_etf_info('510050.SH')),
        ('get_etf_iopv', lambda: get_etf_iopv('510050.SH')),
        ('get_his_contracts_list', lambda: get_his_contracts_list('SHFE')),
        ('create_sector', lambda: create_sector('我的', SECTOR, True)),
        ('create_sector_folder', lambda: create_sector_folder('我的', SECTOR + '_folder', True)),
        ('reset_sector_stock_list', lambda: reset_sector_stock_list(SECTOR, [CODE])),
        ('add_stock_to_sector', lambda: add_stock_to_sector(SECTOR, OTHER)),
        ('remove_stock_from_sector', lambda: remove_stock_from_sector(SECTOR, OTHER)),
        ('get_stock_list_in_sector', lambda: get_stock_list_in_sector(SECTOR)),
        ('get_sector_list', lambda: get_sector_list('')),
        ('down_history_data', lambda: down_history_data('000002.SZ', '1d', '20251201', '20251212')),
        ('download_history_data', lambda: download_history_data('000003.SZ', '1d', '20251201', '20251212')),
        ('get_market_time', lambda: get_market_time('SH')),
        ('get_factor_datas', lambda: get_factor_datas(['VALUATION.pe'], [CODE], '20251210', '20251212')),
        ('get_history_index_weight', lambda: get_history_index_weight('000300.SH')),
        ('get_st_status', lambda: get_st_status(CODE)),
        ('get_opt_iv', lambda: get_opt_iv(OPTION)),
        ('calc_bsm_price', lambda: calc_bsm_price('CALL', 3.0, 3.1, 0.015, 0.21, 90.0, 0.0)),
        ('calc_bsm_iv', lambda: calc_bsm_iv('CALL', 3.0, 3.1, 0.152, 0.015, 90.0, 0.0)),
        ('save_py_key', lambda: save_py_key(KEY, 'every function')),
        ('get_py_key', lambda: get_py_key(KEY)),
        ('get_chip_distribution', lambda: get_chip_distribution(CODE, '', '20250110')),
        ('get_winner_chips', lambda: get_winner_chips(CODE, '', '20250110', price)),
        ('get_chips_price', lambda: get_chips_price(CODE, '', '20250110', 0.5)),
        ('get_smart_algo_param', lambda: get_smart_algo_param(['VWAP'])),
        # A script's namespace holds the public names of __main__ only.
        ('_synctransactionfromexternal',
         lambda: __main__._synctransactionfromexternal(ACCOUNT, ACCOUNT_TYPE, '', '', [])),
    ]


def context_calls(C, timetag):
    """The methods of ContextInfo, in their registration order."""
    bar = C.barpos
    calls = [
        ('get_history_data', lambda: C.get_history_data(3, '1d', 'close')),
        ('get_last_close', lambda: C.get_last_close(CODE)),
        ('get_last_volume', lambda: C.get_last_volume(CODE)),
        ('get_sector', lambda: C.get_sector('000300.SH', timetag)),
        ('get_industry', lambda: C.get_industry('银行', timetag)),
        ('get_scale_and_stock', lambda: C.get_scale_and_stock(1000.0, [600.0, 400.0], [CODE, OTHER])),
        ('get_scale_and_rank', lambda: C.get_scale_and_rank([CODE, OTHER])),
        ('get_slippage', lambda: C.get_slippage()),
        ('get_commission', lambda: C.get_commission()),
        ('get_risk_free_rate', lambda: C.get_risk_free_rate(bar)),
        ('get_contract_multiplier', lambda: C.get_contract_multiplier(FUTURE)),
        ('get_float_caps', lambda: C.get_float_caps(CODE)),
        ('get_total_share', lambda: C.get_total_share(CODE)),
        ('get_turn_over_rate', lambda: C.get_turn_over_rate(CODE)),
        ('get_stock_type', lambda: C.get_stock_type(CODE)),
        ('get_stock_name', lambda: C.get_stock_name(CODE)),
        ('get_net_value', lambda: C.get_net_value(bar)),
        ('get_back_test_index', lambda: C.get_back_test_index()),
        ('get_weight_in_index', lambda: C.get_weight_in_index('000300.SH', CODE)),
        ('get_stock_list_in_sector', lambda: C.get_stock_list_in_sector('沪深300成分', timetag)),
        ('get_date_location', lambda: C.get_date_location('20251210')),
        ('get_product_share', lambda: C.get_product_share(CODE)),
        ('get_product_asset_value', lambda: C.get_product_asset_value(CODE, index=bar)),
        ('get_product_init_share', lambda: C.get_product_init_share(CODE)),
        ('create_sector', lambda: C.create_sector(SECTOR + '_context', [CODE])),
        ('paint', lambda: C.paint('close', 10.0, bar, 0)),
        ('draw_text', lambda: C.draw_text(True, 10.0, 'every function', 1)),
        ('draw_vertline', lambda: C.draw_vertline(True, 9.9, 10.1, 'red', 1)),
        ('draw_icon', lambda: C.draw_icon(True, 10.0, 1.0, 1, noasix=0)),
        ('draw_number', lambda: C.draw_number(True, 10.0, 1.5, 2.0, 1)),
        ('is_suspended_stock', lambda: C.is_suspended_stock(CODE, 1)),
        ('is_last_bar', lambda: C.is_last_bar()),
        ('is_new_bar', lambda: C.is_new_bar()),
        ('is_stock', lambda: C.is_stock(CODE)),
        ('is_fund', lambda: C.is_fund('510050.SH')),
        ('is_future', lambda: C.is_future(FUTURE)),
        ('run_time', lambda: C.run_time('on_timer', '1nSecond', '2024-01-01 09:30:00', 'SH')),
        ('get_bar_timetag', lambda: C.get_bar_timetag(bar)),
        ('get_tick_timetag', lambda: C.get_tick_timetag()),
        ('get_close_price', lambda: C.get_close_price('SH', '600000', timetag)),
        ('get_market_data', lambda: C.get_market_data(['close'], [CODE], '', '20251217', False, '1d', 'none', 3)),
        ('get_market_data2', lambda: C.get_market_data2(['close'], [CODE], '1d', '20251210', '20251217', 0,
                                                       'none', True, True)),
        ('get_full_tick', lambda: C.get_full_tick([CODE])),
        ('get_north_finance_change', lambda: C.get_north_finance_change('1d')),
        ('get_hkt_statistics', lambda: C.get_hkt_statistics(CODE)),
        ('get_hkt_details', lambda: C.get_hkt_details(CODE)),
        ('get_financial_data', lambda: C.get_financial_data(['Income.net_profit'], [CODE],
                                                           '20250101', '20251231', 'report_time', '')),
        ('get_divid_factors', lambda: C.get_divid_factors(CODE, '')),
        ('get_longhubang', lambda: C.get_longhubang([CODE], '20251201', '20251217', 10)),
        ('get_top10_share_holder', lambda: C.get_top10_share_holder([CODE], 'top10', '20250101', '20251231')),
        ('get_holder_number', lambda: C.get_holder_number([CODE], '20250101', '20251231')),
        ('get_main_contract', lambda: C.get_main_contract('IF.IF')),
        ('get_trading_dates', lambda: C.get_trading_dates('SH', '', '', 3)),
        ('get_open_date', lambda: C.get_open_date(CODE)),
        ('get_contract_expire_date', lambda: C.get_contract_expire_date(FUTURE)),
        ('get_svol', lambda: C.get_svol(CODE)),
        ('get_bvol', lambda: C.get_bvol(CODE)),
        ('get_option_detail_data', lambda: C.get_option_detail_data(OPTION)),
        ('set_account', lambda: C.set_account(ACCOUNT, ACCOUNT_TYPE)),
        ('set_slippage', lambda: C.set_slippage(1, 0.01)),
        ('set_commission', lambda: C.set_commission(0, [0.0003, 0.0003, 0.0, 0.001, 0.0, 5.0])),
        ('set_universe', lambda: C.set_universe([CODE, OTHER])),
        ('get_universe', lambda: C.get_universe()),
        ('get_local_data', lambda: C.get_local_data(CODE, '', '20251210', '1d', 'none', 3)),
        ('load_stk_list', lambda: C.load_stk_list(STOCK_LISTS, 'stocks.csv')),
        ('load_stk_vol_list', lambda: C.load_stk_vol_list(STOCK_LISTS, 'quantities.csv')),
        ('get_instrumentdetail', lambda: C.get_instrumentdetail(CODE)),
        ('subscribe_quote', lambda: kept(subscribed, C.subscribe_quote(CODE, '1d', 'none', lambda bars: None))),
        ('subscribe_whole_quote', lambda: kept(subscribed, C.subscribe_whole_quote(['SZ'], lambda quotes: None))),
        ('unsubscribe_quote', lambda: [C.unsubscribe_quote(s) for s in subscribed]),
        ('schedule_run', lambda: kept(scheduled, C.schedule_run(on_scheduled, 0, 0, 1, 500, NAME))),
        ('cancel_scheduled_run', lambda: [C.cancel_scheduled_run(s) for s in scheduled] + [C.cancel_scheduled_run(NAME)]),
    ]
    return [('ContextInfo.' + name, call) for name, call in calls]


STOCK_LISTS = '../samples/stocklists'
subscribed = []  # the subscription ids, which unsubscribe_quote ends
scheduled = []  # the scheduled run's id, which cancel_scheduled_run cancels


def kept(values, value):
    values.append(value)
    return value


def registered(context_class):
    """The names of the functions registered in __main__ and of ContextInfo's methods, in order."""
    functions = [name for name, value in vars(__main__).items()
                 if type(value).__name__ == 'builtin_function_or_method' and getattr(value, '__module__', '') == '__main__']
    methods = ['ContextInfo.' + name for name, value in vars(context_class).items()
               if not name.startswith('__') and callable(value)]
    return functions, methods


def run(name, call):
    try:
        result = call()
        print('every_function: %s ok: %s' % (name, short(result)))
        return True
    except Exception as error:
        print('every_function: %s %s: %s' % (name, type(error).__name__, str(error).replace('\n', ' ')))
        return False


def init(C):
    C.set_account(ACCOUNT, ACCOUNT_TYPE)


def handlebar(C):
    global done
    # The last history bar: no bar follows it yet, so orders are queued for the next one.
    if done or C.arrived_data_type != 0 or C.barpos != C.time_tick_size - 1:
        return
    done = True
    timetag = C.get_bar_timetag(C.barpos)
    price = C.get_close_price('SH', '600000', timetag, 86400000, 0)
    calls = trading_calls(C, price, timetag) + data_calls(C, price) + context_calls(C, timetag)
    functions, methods = registered(type(C.context))
    called = set()
    failed = 0
    for name, call in calls:
        if name in called:
            continue
        called.add(name)
        failed += 0 if run(name, call) else 1
    missing = [name for name in functions + methods if name not in called]
    for name in missing:
        print('every_function: %s NotCalled: no call in this script' % name)
    print('every_function: done: %d functions and %d ContextInfo methods registered, %d called, %d raised, '
          '%d not called' % (len(functions), len(methods), len(called), failed, len(missing)))
