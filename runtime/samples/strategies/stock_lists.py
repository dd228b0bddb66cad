# Reads the sample stock-list files (runtime/samples/stocklists) and local daily bars: at its first
# bar the codes of stocks.csv (600001.SH is no known instrument and is reported with the bar's time),
# the quantities of quantities.csv (repeated codes summed) and the last three daily closes of
# 600000.SH up to 2025-12-10 that the quote source holds.
import datetime
import os

FOLDER = os.path.join(os.getcwd(), '..', 'samples', 'stocklists')
printed = False


def day_text(timetag):
    return (datetime.datetime(1970, 1, 1) + datetime.timedelta(milliseconds=timetag + 8 * 3600 * 1000)).strftime('%Y%m%d')


def init(C):
    print('stock_lists: init')


def handlebar(C):
    global printed
    if printed:
        return
    printed = True
    print('stock_lists: list %s' % ' '.join(C.load_stk_list(FOLDER, 'stocks.csv')))
    volumes = C.load_stk_vol_list(FOLDER, 'quantities.csv')
    print('stock_lists: quantities %s' % ' '.join('%s=%s' % (code, volumes[code]) for code in sorted(volumes)))
    # code, start, end, period, dividend type, count
    bars = C.get_local_data('600000.SH', '', '20251210', '1d', 'none', 3)
    for timetag in sorted(bars):
        print('stock_lists: local %s close %.2f' % (day_text(timetag), bars[timetag]['close']))
    print('stock_lists: done')
