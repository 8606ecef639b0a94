#pragma once

// A loopback TCP port that nobody listens on (just now).
unsigned closedPort();
