# The sample strategy of the host stand-in: one line per bar with its index, time tag (epoch ms)
# and close.
#
# period_ms, the bar length of the run in ms, is a formula argument the host passes; the engine
# sets it in this module before the script runs.


def init(C):
    print('sample strategy: init, period %d ms' % period_ms)


def handlebar(C):
    index = C.barpos
    time = C.get_bar_timetag(index)
    close = C.get_close_price('', '', time, period_ms, 0)
    print('bar %d time %d close %.2f' % (index, time, close))


def stop(C):
    print('sample strategy: stop')
