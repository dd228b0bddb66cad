# Asks the host for two general files in init: the sample notice (runtime/samples/files) and a
# name outside that folder. The answers come later, each to its callback, which prints into this
# strategy's output.
answered = []


def report(line):
    print('general_file: ' + line)
    answered.append(line)
    if len(answered) == 2:
        print('general_file: done')


def on_notice(data, status, error):
    report('first line: %s' % data.split('\n')[0] if status == 0 else 'notice status %d error %s' % (status, error))


def on_outside(data, status, error):
    report('../x status %d error %s' % (status, error))


def init(C):
    request_general_file_c('notice.txt', on_notice)
    request_general_file_c('../x', on_outside)


def handlebar(C):
    pass
