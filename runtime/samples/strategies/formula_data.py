# A strategy that prints at every bar the five-bar moving average of its closes, as the sample
# formula MA computes it (call_vba), and the value of the sample index SAMPLE_FLOW for its own
# instrument at that bar (ext_data).


def init(C):
    pass


def handlebar(C):
    average = call_vba('MA.MA1', '600000.SH', C)
    index = ext_data('SAMPLE_FLOW', '600000.SH', 0, C)
    print('formula data bar %d: ma1 %.4f, index %.2f' % (C.barpos, average, index))
