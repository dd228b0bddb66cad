# A strategy that reads the latest tick and the static data of sample instruments in init: the full
# tick of 600000.SH, the name of that stock and the option dictionary of the sample option
# 10009001.SHO, each printed in the dictionary's own key order.


def fields(values):
    return ', '.join('%s=%s' % (key, values[key]) for key in values)


def init(C):
    for code, tick in C.get_full_tick(['600000.SH']).items():
        print('full tick %s: %s' % (code, fields(tick)))
    print('instrument name: %s' % C.get_instrumentdetail('600000.SH')['InstrumentName'])
    print('option detail: %s' % fields(C.get_option_detail_data('10009001.SHO')))


def handlebar(C):
    pass
