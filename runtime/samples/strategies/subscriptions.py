# A strategy of the host stand-in that subscribes quotes besides its bars: the one-minute bars and
# the ticks of 600000.SH and the whole-market quotes of SZ. It prints every batch that reaches it,
# one line per record.


def init(C):
    C.subscribe_quote('600000.SH', '1m', 'none', on_minute_bars)
    C.subscribe_quote('600000.SH', 'tick', 'none', on_ticks)
    C.subscribe_whole_quote(['SZ'], on_whole_market)
    print('subscriptions: subscribed')


def on_minute_bars(bars):
    for stime, close, volume in zip(bars['stime'], bars['close'], bars['volume']):
        print('subscriptions: 600000.SH 1m %s close %.2f volume %d' % (stime, close, volume))


def on_ticks(ticks):
    for stime, price, ask in zip(ticks['stime'], ticks['lastPrice'], ticks['askPrice']):
        print('subscriptions: 600000.SH tick %s last %.2f ask1 %.2f' % (stime, price, ask[0]))


def on_whole_market(quotes):
    for code in sorted(quotes):
        quote = quotes[code]
        print('subscriptions: %s %s last %.2f volume %d' % (code, quote['stime'], quote['lastPrice'], quote['volume']))


def handlebar(C):
    pass


def stop(C):
    print('subscriptions: stop')
