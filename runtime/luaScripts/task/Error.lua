-- The trade-error tables of the task library, read once when the task centre loads its tasks.
-- g_trade_fatal_errors: platform number (an account's platform id) -> { error id -> text } of the
-- errors after which an order is final at once.
-- g_zu_not_sent_order_errors: error id -> text of the errors that mean an order was never sent:
-- an order refused with one is final at once and counts neither as ordered nor as sent.
-- The ids are those of the host's simulated broker counter (platform 0).

g_trade_fatal_errors = {
    [0] = {
        [300001] = "unknown account",
        [300002] = "unknown instrument",
        [300003] = "bad volume",
        [300004] = "bad price",
        [300005] = "not enough funds",
        [300006] = "not enough position",
    },
}

g_zu_not_sent_order_errors = {
    [300001] = "unknown account",
    [300002] = "unknown instrument",
    [300003] = "bad volume",
    [300004] = "bad price",
    [300005] = "not enough funds",
    [300006] = "not enough position",
    [300008] = "the counter's book could not be written",
}
