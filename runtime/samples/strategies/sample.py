# The sample strategy of the host stand-in: one line per bar with its index, time tag (epoch ms)
# and close; a line every second from a day timer, two lines from a scheduled run, and a line for
# each order, deal, position and order error the host pushes for its account. On the last bar of
# the history it buys 100 shares at that bar's close, tries to sell more than the account holds
# and places an algorithmic buy of 200; the host receives the orders when the next bar runs. Two
# bars later it lists the account's orders and deals.
#
# period_ms, the bar length of the run in ms, is a formula argument the host passes; the engine
# sets it in this module before the script runs.


def init(C):
    print('sample strategy: init, period %d ms' % period_ms)
    # Every second from a start long past, until the strategy stops.
    C.run_time('on_day_timer', '1nSecond', '2024-01-01 09:30:00', 'SH')
    # Twice, the first at once (a past time), the second half a second after it.
    C.schedule_run(on_scheduled_run, 0, 0, 2, 500, 'sample run')
    # The account whose orders, deals and positions the host pushes to the callbacks below.
    C.set_account(ACCOUNT, 'stock')


ACCOUNT = 'sample_account'


def order_callback(C, order):
    print('sample strategy: order %s of %s.%s status %d' % (order.m_strOrderSysID, order.m_strInstrumentID,
                                                            order.m_strExchangeID, order.m_nOrderStatus))


def deal_callback(C, deal):
    print('sample strategy: deal %s of order %s' % (deal.m_strTradeID, deal.m_strOrderSysID))


def position_callback(C, position):
    print('sample strategy: position %s.%s volume %d' % (position.m_strInstrumentID, position.m_strExchangeID,
                                                         position.m_nVolume))


def orderError_callback(C, order, text):
    print('sample strategy: order error: %s (%s op %d)' % (text, order.orderCode, order.opType))


def on_day_timer(C):
    print('sample strategy: day timer')


def on_scheduled_run(C):
    print('sample strategy: scheduled run')


ordered = -1
listed = False


def handlebar(C):
    global ordered, listed
    index = C.barpos
    time = C.get_bar_timetag(index)
    close = C.get_close_price('', '', time, period_ms, 0)
    print('bar %d time %d close %.2f' % (index, time, close))
    # The last history bar: history is still arriving (data type 0) and no bar follows it yet.
    if ordered < 0 and C.arrived_data_type == 0 and index == C.time_tick_size - 1:
        ordered = index
        # Buy (23) a volume (1101) at a limit price (11) for the account set in init.
        passorder(23, 1101, '', '600000.SH', 11, close, 100, C)
        # Sell (24) far more than the account holds: the broker refuses it.
        passorder(24, 1101, '', '600000.SH', 11, close, 1000000, C)
        # An algorithmic buy, which the host's algorithm executes with these parameters.
        algo_passorder(23, 1101, '', '600000.SH', 11, close, 200, 'sample', 0, 'algo1',
                       {'PriceType': 11, 'SingleNumMin': 100}, C)
        print('sample strategy: order at bar %d' % index)
    if ordered >= 0 and not listed and index >= ordered + 2:
        listed = True
        for order in get_trade_detail_data(ACCOUNT, 'stock', 'order'):
            print('sample strategy: listed order %s status %d' % (order.m_strOrderSysID, order.m_nOrderStatus))
        for deal in get_trade_detail_data(ACCOUNT, 'stock', 'deal'):
            print('sample strategy: listed deal %s of order %s' % (deal.m_strTradeID, deal.m_strOrderSysID))


def stop(C):
    print('sample strategy: stop')
