# The strategy engine's bar loop with an empty handlebar over 100,000 bars, against a plain Python
# loop calling the same function as often in the same interpreter; prints both per call and their
# ratio. Built for both engines: strategon_bar_loop_bench (3.12) and strategon_bar_loop_bench_py36.
kd_add_engine_bench(strategon_bar_loop_bench PYTHONS 312 36)
