# A strategy that keeps 600000.SH in its custom sector "mine" and prints, in init, the sector's
# stocks and the top-ten holders of 600000.SH with their changes against the report before.


def init(C):
    add_stock_to_sector('mine', '600000.SH')
    print('sector mine: %s' % get_stock_list_in_sector('mine'))
    holders = get_top10_holder(['600000.SH'], 'top10', '20250101', '20251231', '')
    for period, lists in sorted(holders['600000.SH'].items()):
        for name, label, change in zip(lists[0], lists[7], lists[8]):
            print('holder %s: %s %s %d' % (period, name, label, change))


def handlebar(C):
    pass
