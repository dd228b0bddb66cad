# The sample strategy of the host stand-in: one line per bar with its index, time tag (epoch ms)
# and close.

# The bar length in ms of the periods the samples hold, by the context's period name.
PERIOD_MS = {'1d': 86400000, '1m': 60000}


def init(C):
    print('sample strategy: init on %s.%s, period %s' % (C.stockcode, C.market, C.period))


def handlebar(C):
    index = C.barpos
    time = C.get_bar_timetag(index)
    close = C.get_close_price('', '', time, PERIOD_MS[C.period], 0)
    print('bar %d time %d close %.2f' % (index, time, close))


def stop(C):
    print('sample strategy: stop')
