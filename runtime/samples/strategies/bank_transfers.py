# A strategy that moves money between the bank and the sample account: in its first bar it moves
# 1000.0 in from the bank account bound to the account (counter/banks.csv), prints the answer, the
# balances of the bank and of the account and the newest transfer record, then asks for more than
# the bank holds and prints the refusal.

ACCOUNT = 'sample_account'
BANK_NO = 'PB01'
BANK_ACCOUNT = '6222000011112222'
started = False


def init(C):
    C.set_account(ACCOUNT, 'stock')


def handlebar(C):
    global started
    if started:
        return
    started = True

    # The answers come later, from the host's thread; each callback keeps the context C in its frame,
    # where the bank functions look for the calling strategy.
    def refused(success, error):
        context = C
        print('bank sample: transfer beyond the bank (%s, %r)' % (success, error))
        print('bank sample: done')

    def moved(success, error):
        context = C
        print('bank sample: transfer in (%s, %r)' % (success, error))
        for bank in query_bank_amount(ACCOUNT, BANK_NO, BANK_ACCOUNT, '', 'CNY'):
            print('bank sample: bank balance %.2f' % bank['balance'])
        for account in get_trade_detail_data(ACCOUNT, 'stock', 'account'):
            print('bank sample: account available %.2f' % account.m_dAvailable)
        newest = query_bank_transfer_stream(ACCOUNT, '', '', '', '', '')[-1]
        print('bank sample: newest transfer %s %s %.2f %s' % (newest['transfer_no'], newest['transfer_direction'],
                                                          newest['balance'], newest['bank_name']))
        bank_transfer_in(ACCOUNT, BANK_NO, BANK_ACCOUNT, '', 1000000.0, '', 'CNY', refused)

    bank_transfer_in(ACCOUNT, BANK_NO, BANK_ACCOUNT, '', 1000.0, '', 'CNY', moved)
