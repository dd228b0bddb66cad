# Prints the Python classes and enumerations the engine registered in __main__, in the order of
# their registration, and the text form of one enumeration value.
import __main__


def init(C):
    registered = [name for name, value in vars(__main__).items() if type(value).__name__ == 'pybind11_type']
    print('python classes: %s' % ' '.join(registered))
    print('python enumeration value: %r' % EBrokerPriceType(81))


def handlebar(C):
    pass
