# Reads bars and tick dicts with ContextInfo.get_market_data: the closes of the last three daily
# bars of 600000.SH and 000001.SZ and the tick dict of the newest tick of 600000.SH. A scheduled
# run reads every 200 ms until the bars reach the strategy's last bar and the newest tick read is
# the instrument's latest quote (the last tick of its sample file), then prints once.
import datetime

CODES = ['600000.SH', '000001.SZ']
TICK = '600000.SH'
printed = False


def day_text(timetag):
    return (datetime.datetime(1970, 1, 1) + datetime.timedelta(milliseconds=timetag + 8 * 3600 * 1000)).strftime('%Y%m%d')


def init(C):
    print('tick_market_data: init')
    C.schedule_run(read_and_print, 0, 0, 100, 200, 'tick market data')


def read_and_print(C):
    global printed
    if printed or C.time_tick_size == 0:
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


def handlebar(C):
    pass
