#pragma once

struct SessionFailure;

// Tells the user that a statement failed: a lost connection as such (the next search
// connects again), any other failure with what was being read and the server's answer.
void reportFailedQuery(const char* whatWasRead, const SessionFailure& failure);
