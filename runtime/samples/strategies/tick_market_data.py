# Reads bars and tick dicts with ContextInfo.get_market_data: the closes of the last three daily
# bars of 600000.SH and 000001.SZ and the tick dict of the newest tick of 600000.SH. Its first bar
# reads them, which subscribes them for the market-data cache, and then reads them again at each
# bar and at each realtime tick of 600000.SH that a quote subscription of its own brings; that
# subscription starts a quarter of a second after the first reads, so that its last tick comes in
# after the cache's. Once the bars reach the strategy's last bar and the newest tick read is the
# instrument's latest quote (the last tick of its sample file), it prints them, once.
import datetime

CODES = ['600000.SH', '000001.SZ']
TICK = '600000.SH'
context = None
scheduled_runs = 0
printed = False


def day_text(timetag):
    return (datetime.datetime(1970, 1, 1) + datetime.timedelta(milliseconds=timetag + 8 * 3600 * 1000)).strftime('%Y%m%d')


def init(C):
    print('tick_market_data: init')


def read_and_print(C):
    global printed
    if printed:
        return
    # fields, stocks, start, end, skip_paused, period, dividend type, count
    bars = C.get_market_data(['close'], CODES, '', '20251219', False, '1d', 'none', 3)
    ticks = C.get_market_data(['quoter'], [TICK], '', '20251219150000', False, 'tick', 'none', 1).get(TICK, {})
    last_day = day_text(C.get_bar_timetag(C.time_tick_size - 1))
    latest = C.get_full_tick([TICK]).get(TICK)
    if any(len(bars.get(code, {})) < 3 or max(bars[code]) != last_day for code in CODES):
        return
    if not latest or not ticks or max(ticks) != latest['timetag']:
        return
    printed = True
    for code in CODES:
        for day in sorted(bars[code]):
            print('tick_market_data: %s 1d %s close %.2f' % (code, day, bars[code][day]['close']))
    key = max(ticks)
    tick = ticks[key]['quoter']
    print('tick_market_data: %s tick %s %s' % (TICK, key, ' '.join('%s=%s' % (name, tick[name]) for name in sorted(tick))))
    print('tick_market_data: done')


def subscribe_ticks(C):
    # The first run comes at once, the second a quarter of a second later.
    global scheduled_runs
    scheduled_runs += 1
    if scheduled_runs == 2:
        C.subscribe_quote(TICK, 'tick', 'none', on_ticks)


def on_ticks(ticks):
    read_and_print(context)


def handlebar(C):
    global context
    if context is None:
        context = C
        read_and_print(C)
        C.schedule_run(subscribe_ticks, 0, 0, 2, 250, 'tick market data')
    read_and_print(C)
