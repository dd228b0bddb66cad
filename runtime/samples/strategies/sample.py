# The sample strategy of the host stand-in: one line per bar with its index, time tag (epoch ms)
# and close; a line every second from a day timer, and two lines from a scheduled run.
#
# period_ms, the bar length of the run in ms, is a formula argument the host passes; the engine
# sets it in this module before the script runs.


def init(C):
    print('sample strategy: init, period %d ms' % period_ms)
    # Every second from a start long past, until the strategy stops.
    C.run_time('on_day_timer', '1nSecond', '2024-01-01 09:30:00', 'SH')
    # Twice, the first at once (a past time), the second half a second after it.
    C.schedule_run(on_scheduled_run, 0, 0, 2, 500, 'sample run')


def on_day_timer(C):
    print('sample strategy: day timer')


def on_scheduled_run(C):
    print('sample strategy: scheduled run')


def handlebar(C):
    index = C.barpos
    time = C.get_bar_timetag(index)
    close = C.get_close_price('', '', time, period_ms, 0)
    print('bar %d time %d close %.2f' % (index, time, close))


def stop(C):
    print('sample strategy: stop')
