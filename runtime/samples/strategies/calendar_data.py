# Reads calendars and corporate actions: in init the last three trading days of SH and the dividend
# factors of 600000.SH; the last three one-minute bar times of 600000.SH on 2025-12-19 once its
# first minute bar has reached the cache (a scheduled run every half second until then).

printed = False


def minute_bars(C):
    return C.get_trading_dates('600000.SH', '20251219', '20251219150000', 3, '1m')


def init(C):
    print('trading days SH: %s' % ' '.join(C.get_trading_dates('SH', '', '', 3, '1d')))
    factors = C.get_divid_factors('600000.SH', '')
    for time in sorted(factors):
        print('dividend factors %d: %s' % (time, ' '.join(str(value) for value in factors[time])))
    minute_bars(C)  # subscribes the minute bars
    C.schedule_run(print_minute_bars, 0, 0, 8, 500, 'calendar minute bars')


def print_minute_bars(C):
    global printed
    bars = minute_bars(C)
    if bars and not printed:
        printed = True
        print('minute bars 600000.SH: %s' % ' '.join(bars))


def handlebar(C):
    pass
