/*
 * Pops entries from the heap while the earliest one is due, so the result comes out earliest
 * first.
 */
#include "sequences/LuventoSequenceSchedule.h"

std::vector<CLuventoSequenceSchedule::Entry> CLuventoSequenceSchedule::TakeDue(SteadyTime now) {
  std::vector<Entry> due;
  while (!due_.empty() && due_.top().at <= now) {
    due.push_back(due_.top());
    due_.pop();
  }
  return due;
}
