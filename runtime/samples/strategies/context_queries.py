# A strategy that asks its context at every bar whether the bar is the last one, the turnover rate
# of its own instrument (twice, to show that a read keeps the rate) and the name of 600000.SH, and
# the risk-free rate in force at the bar; in init it asks the weight of 600000.SH in 000300.SH.


def init(C):
    print('context weight of 600000.SH in 000300.SH: %s' % C.get_weight_in_index('000300.SH', '600000.SH'))


def handlebar(C):
    first = C.get_turn_over_rate('')
    second = C.get_turn_over_rate('')
    print('context bar %d: last %s, turnover %s %s, name %s' % (C.barpos, C.is_last_bar(), first, second,
                                                              C.get_stock_name('600000.SH')))
    print('context rate %d: %s' % (C.barpos, C.get_risk_free_rate(-1)))
