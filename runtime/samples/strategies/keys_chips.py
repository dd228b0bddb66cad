# A strategy that reads back, then saves, its key "sample_key" in the host's key store (which
# keeps it across runs), and prints the chip distribution of 600000.SH on 20250110 and the
# smart-algorithm parameters of VWAP.


def init(C):
    print('py key read: %s' % (get_py_key('sample_key'),))
    print('py key saved: %s' % (save_py_key('sample_key', 'kept across runs'),))
    chips = get_chip_distribution('600000.SH', '', '20250110')
    print('chips 20250110: %d prices, volume %d' % (len(chips), sum(chips.values())))
    for param in get_smart_algo_param(['VWAP']).get('VWAP', []):
        print('algo param VWAP: %s %s %s' % (param['key'], param['dataType'], param['unit']))


def handlebar(C):
    pass
