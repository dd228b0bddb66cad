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
// Every run does what a host does at login: it opens the counter and calls the centre's restore
// entry for the trading day, which arms the centre's save every 3 seconds; besides, the road saves
// at once once it has made the file's tasks and after the replies and fills of each bar have reached
// the tasks. The counter keeps its book in "counter_book.db" beside the task store, written with each
// change before the change is reported, so a crash loses at most the work of the bar in flight.
//
// Without restore a new trading day starts: the counter opens from the sample, the store's saved
// tasks of the day are dropped, and the road prints the orderable volume of each task's account,
// instrument, side and price, creates the tasks of taskFile (SampleTasks.h), saves them, runs them,
// publishes the feed's snapshots one by one, 250 ms apart, and prints each slice the counter accepts
// or refuses, each fill and each status change of a task, with the bar time; once every task has
// ended, the orderable volumes again and each task's final status; then it saves.
//
// With restore the day goes on: the counter reopens its book, the feed goes on after the last bar
// the counter matched, and the centre restores the day's tasks. A working order that no restored
// task knows (accepted after its task's last save) is cancelled at the counter; then the road files
// the counter's orders and fills in the data centre, hands the tasks their accounts, lists them,
// runs each that has not ended (the centre restores a running task paused) and plays the feed until
// each has ended, printing as a run does. It runs no task of the file again.
//
// Returns the exit status: 0 when every task completed, or a restore found nothing saved; 1, after a
// message, when a file cannot be read, a task cannot be made, a task ended otherwise, or the feed ran
// out first. The road stops the task store at its end: records it could not save make the status 1,
// after "N records of the task store could not be saved: <reason>".
int runTaskRoad(const std::string& samplesFolder, const std::string& taskFile, bool restore);

}  // namespace host
