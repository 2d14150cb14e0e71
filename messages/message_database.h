#pragma once

// The message database as a whole: its format (separator lines, number labels, locating a
// message), the passes over it, the random order, and command 9's file work.
#include "messages/message_count.h"
#include "messages/message_format.h"
#include "messages/message_order.h"
#include "messages/message_pass.h"
