"""The strategy script's view of its context.

The engine imports this module at the first script load and copies its own namespace (that of
__main__) into it; every strategy module then starts with this module's public names. For each
strategy the engine calls __PyContext with the strategy's native ContextInfo; the instance is the
argument of every script function, and the engine's trading functions find the running strategy
by this class name in the calling frames.
"""


class __PyContext(object):
    """A strategy's context: names the wrapper does not hold itself are read from the native
    context, so the script always sees the context's current state, and the native context's
    own attributes are written through to it."""

    def __init__(self, context):
        self.context = context

    def get_function_line(self):
        """The script line that called the engine's order function: the line of the innermost
        Python frame below this call (the engine's functions have no frames), 0 without one."""
        import sys
        caller = sys._getframe(0).f_back
        return caller.f_lineno if caller is not None else 0

    def __getattr__(self, name):
        # Reached only for names the wrapper lacks.
        try:
            context = self.__dict__["context"]
        except KeyError:  # a copy being built has no context yet
            raise AttributeError(name)
        return getattr(context, name)

    def __setattr__(self, name, value):
        # An attribute the native context defines is written there, where the engine reads it (a
        # read-only one refuses the write); any other name belongs to the wrapper.
        context = self.__dict__.get("context")
        if context is not None and isinstance(getattr(type(context), name, None), property):
            setattr(context, name, value)
        else:
            object.__setattr__(self, name, value)


def resume_context_info(context):
    """Called with the context object before each bar. The wrapper reads the native context
    live, so there is nothing to bring up to date."""
