# A strategy that names its stock universe: 600000.SH, which the sample instrument lists hold, and
# 999999.SH, which they do not. set_universe keeps the first and warns the host of the second.


def init(C):
    C.set_universe(['600000.SH', '999999.SH'])
    print('universe: %s' % C.get_universe())


def handlebar(C):
    pass
