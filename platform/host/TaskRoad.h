#pragma once
#include <string>

namespace host {

// hostsim --task [FILE] [--restore]: runs trading tasks as the terminal does, through the task
// centre. It wires the locator with the stand-in's data centre, the primitive over the simulated
// broker counter (the counter sample's accounts, funds as the task file sets them) and the sample
// quote feed of 600000.SH, the instrument centre of that feed, the task centre (tasks on the strand
// "tasks" of the process-wide RPC engine, saved to the process-wide store of "../config/persist.ini")
// and the orderable-volume calculator manager. The host's clock follows the feed: "now" is the time
// of the one-minute bar published last, and the trading day that bar's day.
//
// Without restore it prints the orderable volume of each task's account, instrument, side and
// price, creates and runs the tasks of taskFile (SampleTasks.h), publishes the feed's snapshots one
// by one, 250 ms apart, and prints each slice the counter accepts or refuses, each fill and each
// status change of a task, with the bar time; once every task has ended, the orderable volumes
// again and each task's final status; then it saves the tasks and their orders to the store. With
// restore it restores the trading day's saved tasks instead, hands them the accounts as the host
// does once they are ready, and lists them.
//
// Returns the exit status: 0 when every task completed (or, with restore, the saved tasks were
// listed); 1, after a message, when a file cannot be read, a task cannot be made, a task ended
// otherwise, or the feed ran out first.
int runTaskRoad(const std::string& samplesFolder, const std::string& taskFile, bool restore);

}  // namespace host
