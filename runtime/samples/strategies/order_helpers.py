# A strategy that sizes its orders from its account: in its first bar it buys half the value of the
# sample account (cash and positions) in 600000.SH and one lot of it, each sent to the host at once.


def init(C):
    C.set_account('sample_account', 'stock')


def handlebar(C):
    if C.barpos != 0:
        return
    print('order helpers: order_percent %d' % order_percent('600000.SH', 0.5, C, quckTrade=2))
    print('order helpers: order_lots %d' % order_lots('600000.SH', 1.0, C, quckTrade=2))
