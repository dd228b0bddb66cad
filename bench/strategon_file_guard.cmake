# The 3.12 engine's file-access audit hook: its cost per audit event it does not watch, per
# allowed open and close and per write through the script's own descriptor under the "write only"
# policy, each against the same loop before the hook
# is installed.
kd_add_engine_bench(strategon_file_guard_bench)
