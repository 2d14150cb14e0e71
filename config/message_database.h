#pragma once

// The message database as a whole: its format (separator lines, number labels, locating a
// message), the passes over it, the random order, and command 9's file work.
#include "config/message_count.h"
#include "config/message_format.h"
#include "config/message_order.h"
#include "config/message_pass.h"
