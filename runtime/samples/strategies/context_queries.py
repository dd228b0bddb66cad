# A strategy that asks its context at every bar whether the bar is the last one, the turnover rate
# of its own instrument (twice, to show that a read keeps the rate) and the name of 600000.SH.


def init(C):
    pass


def handlebar(C):
    first = C.get_turn_over_rate('')
    second = C.get_turn_over_rate('')
    print('context bar %d: last %s, turnover %s %s, name %s' % (C.barpos, C.is_last_bar(), first, second,
                                                              C.get_stock_name('600000.SH')))
