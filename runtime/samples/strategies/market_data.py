# A strategy of the host stand-in that reads K-lines of two instruments with get_market_data2 on
# every bar, each call subscribing its series (the engine shares one subscription per series), and
# prints what the last bar read when it stops: the daily bars of 600000.SH and 000001.SZ laid on
# one axis of trading days (the days without a bar filled in), their weekly bars, and the last five
# ten-minute bars of 600000.SH, built from its five-minute bars.

CODES = ['600000.SH', '000001.SZ']
reads = {}
bars_read = 0


def init(C):
    print('market_data: init')


def handlebar(C):
    global bars_read
    # fields, codes, period, start, end, count, dividend type, fill, subscribe
    reads['1d'] = C.get_market_data2([], CODES, '1d', '20251210', '20251219', 0, 'none', True, True)
    reads['1w'] = C.get_market_data2([], CODES, '1w', '20251201', '20251217', 0, 'none', False, True)
    reads['10m'] = C.get_market_data2([], CODES[:1], '10m', '', '', 5, 'none', False, True)
    bars_read += 1


def stop(C):
    print('market_data: read on %d bars' % bars_read)
    for period in ('1d', '1w', '10m'):
        data = reads.get(period, {})
        for code in sorted(data):
            columns = data[code]
            for stime, close, volume, suspend in zip(columns['stime'], columns['close'], columns['volume'],
                                                     columns['suspendFlag']):
                print('market_data: %s %s %s close %.2f volume %d suspend %d' % (code, period, stime, close, volume,
                                                                                 suspend))
