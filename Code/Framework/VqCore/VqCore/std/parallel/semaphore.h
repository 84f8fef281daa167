#pragma once
// Counting semaphore of the container layer. release waits for room under the
// maximum count before it adds units; acquire gives that room back. Its
// operations are inline so that they cost no call where they are used.

#include <VqCore/std/parallel/internal/semaphore_UnixLike.h>
