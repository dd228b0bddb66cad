# Reads the sample external data sets (runtime/datadir/ED) for the instrument it runs on.


def init(C):
    market, code = 'SH', '600000'
    print('external kline 20251211: %.2f' % get_external_data_kline('sample_kline', market, code, '20251211'))
    print('external single number: %.2f' % get_external_data_single_number('sample_single', market, code))
    print('external single text: %s' % get_external_data_single_string('sample_single', market, code))


def handlebar(C):
    pass
