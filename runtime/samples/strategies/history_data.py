# Reads the universe's history with ContextInfo.get_history_data: at every bar the last three daily
# closes of 600000.SH and 000001.SZ up to that bar (fewer at the first two bars).
CODES = ['600000.SH', '000001.SZ']


def init(C):
    C.set_universe(CODES)
    print('history_data: universe %s' % ' '.join(C.get_universe()))


def handlebar(C):
    closes = C.get_history_data(3, '1d', 'close')
    for code in sorted(closes):
        print('history_data: bar %d %s %s' % (C.barpos, code, ' '.join('%.2f' % value for value in closes[code])))
