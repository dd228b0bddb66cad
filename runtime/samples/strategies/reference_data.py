# Reads the reference data of 600000.SH: its listing date in init, and at the stop, when every
# sample record has reached the market-data cache, its buy and sell volumes at the last bar; it
# then asks for the money flow of a period that does not come in, which the host is told of
# (message 23, with the bar's date and time).
import datetime


def day_text(timetag):
    return (datetime.datetime(1970, 1, 1) + datetime.timedelta(milliseconds=timetag + 8 * 3600 * 1000)).strftime('%Y%m%d')


def init(C):
    print('reference_data: listing date 600000.SH %d' % C.get_open_date('600000.SH'))


def handlebar(C):
    C.get_bvol('600000.SH')  # the first call subscribes the volumes over the run's range


def stop(C):
    day = day_text(C.get_bar_timetag(C.barpos))
    print('reference_data: 600000.SH %s buy %d sell %d' % (day, C.get_bvol('600000.SH'), C.get_svol('600000.SH')))
    C.get_north_finance_change('5m')
