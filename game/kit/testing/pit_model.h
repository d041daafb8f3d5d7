// The PIT model connected to a test machine's ports, for routines timed
// against the real interrupt rate (with the fixture's machine ports and
// interrupts): a fresh timer, its port writes and reads, and its IRQ0 times.
#pragma once

#include "devices/pit.h"
#include "machine/links.h"

inline void connect_pit_model() {
    pit_reset();
    cpu_links.pit_port_write = pit_port_write;
    cpu_links.pit_port_read = pit_port_read;
    cpu_links.pit_next_irq0_time = pit_next_irq0_time;
}
