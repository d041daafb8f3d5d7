// The wiring of the machine's fixed orders: which model answers which port,
// the state owners visited after the machine, the frame builders, the BIOS
// and DOS services, and the instruments.
#include "system/wiring.h"

#include "devices/frame.h"
#include "devices/mpu.h"
#include "devices/opl.h"
#include "devices/pit.h"
#include "devices/psg.h"
#include "devices/sb.h"
#include "devices/vga_planar.h"
#include "dos/bios_services.h"
#include "dos/bios_video.h"
#include "dos/dos_files.h"
#include "dos/dos_memory.h"
#include "dos/links.h"
#include "dos/start_memory.h"
#include "drivers/dsp7/program.h"
#include "drivers/fma7/program.h"
#include "drivers/las7/program.h"
#include "drivers/spk7/program.h"
#include "drivers/tns7/program.h"
#include "instrument/camera.h"
#include "instrument/cheats.h"
#include "instrument/replay.h"
#include "machine/cpu.h"
#include "machine/links.h"

// Static storage leaves each pointer null until system_wire has run, so a call through one before
// that is undefined.
InstrumentLinks system_instruments;

// Stores addresses and one number; none of the linked functions runs here. It must come before
// anything calls through these links, and a member not assigned here keeps the value it had. A
// second call stores the same addresses again but also puts cpu_device_due back to 0.
void system_wire() {
    MachineLinks& l = cpu_links;
    l.pit_next_irq0_time = pit_next_irq0_time;
    l.sb_irq_due = sb_irq_due;
    l.sb_next_due = sb_next_due;
    cpu_device_due = 0;

    // The compiler rejects a function whose signature does not fit its link, but not two swapped
    // functions of the same type, so check each name against its member.
    l.sb_port_write = sb_port_write;
    l.pit_port_write = pit_port_write;
    l.opl_port_write = opl_port_write;
    l.psg_port_write = psg_port_write;
    l.mpu_port_write = mpu_port_write;
    l.pit_port_read = pit_port_read;
    l.opl_port_read = opl_port_read;
    l.mpu_port_read = mpu_port_read;
    l.sb_port_read = sb_port_read;
    l.vga_port_write = vga_port_write;
    // On a VGA, reading input status register 1 makes the attribute port expect an index again;
    // that reset has a link of its own beside the port write.
    l.vga_attribute_flip_flop_reset = vga_attribute_flip_flop_reset;

    l.bios_serve_interrupt = bios_serve_interrupt;
    l.bios_service_pure = bios_service_pure;
    l.dos_entry_stack_footprint = dos_entry_stack_footprint;
    l.dos_file_size = dos_file_size;
    l.dos_handle_size = dos_handle_size;
    l.bios_vector_of_address = bios_vector_of_address;

    l.bios_mouse_visit = bios_mouse_visit;
    // This link and the next hold a variable's address, so a read through them finds the value of
    // that moment, not the one at wiring time.
    l.bios_current_mode = &bios_current_mode;
    l.dos_entry_sp = &dos_entry_sp;

    // Each visit has its own named member, so the order of these lines sets no visiting order.
    l.dos_files_visit = dos_files_visit;
    l.dos_mem_visit = dos_mem_visit;
    l.pit_visit = pit_visit;
    l.vga_visit = vga_visit;
    l.opl_visit = opl_visit;
    l.sb_visit = sb_visit;
    l.psg_visit = psg_visit;
    l.mpu_visit = mpu_visit;
    l.cheat_visit = cheat_visit;

    l.vga_planar_frame = vga_planar_frame;
    l.cga_frame = cga_frame;
    l.tandy_frame = tandy_frame;
    l.camera_picture = camera_picture;
    l.camera_palette = camera_palette;
    l.camera_log_key = camera_log_key;

    l.replay_port_read = replay_port_read;
    l.replay_excursion_check = replay_excursion_check;
    l.replay_diverged = replay_diverged_text;
    l.replay_return_check = replay_return_check;
    // A lambda without captures converts to a plain function pointer. This one calls replay_finish
    // without arguments and drops any result, so the link's type need not match that function's
    // own.
    l.replay_finish = [] { replay_finish(); };
    l.replay_at_event = replay_at_event;
    l.replay_mouse_follow = replay_mouse_follow;

    dos_links.vga_mode_reset = vga_mode_reset;
    dos_links.vga_attribute_palette_write = vga_attribute_palette_write;

    cpu_planar_read_hook = vga_planar_read;
    cpu_planar_write_hook = vga_planar_write;

    // The index ties a driver's three functions to its row, and they must stay together: all rows
    // share the same member types, so a mixed-up row still compiles. Other fields of a row are
    // left as they are.
    driver_table[0].entry = drv_spk7_entry;  // SPK7.DRV
    driver_table[0].file_damaged = drv_spk7_file_damaged;
    driver_table[0].file_note = drv_spk7_file_note;
    driver_table[1].entry = drv_fma7_entry;  // FMA7.DRV
    driver_table[1].file_damaged = drv_fma7_file_damaged;
    driver_table[1].file_note = drv_fma7_file_note;
    driver_table[2].entry = drv_dsp7_entry;  // DSP7.DRV
    driver_table[2].file_damaged = drv_dsp7_file_damaged;
    driver_table[2].file_note = drv_dsp7_file_note;
    driver_table[3].entry = drv_tns7_entry;  // TNS7.DRV
    driver_table[3].file_damaged = drv_tns7_file_damaged;
    driver_table[3].file_note = drv_tns7_file_note;
    driver_table[4].entry = drv_las7_entry;  // LAS7.DRV
    driver_table[4].file_damaged = drv_las7_file_damaged;
    driver_table[4].file_note = drv_las7_file_note;

    system_instruments.camera_init = camera_init;
    system_instruments.camera_before_frame = camera_before_frame;
    system_instruments.camera_after_frame = camera_after_frame;
    system_instruments.cheat_hook = cheat_hook;
    system_instruments.cheat_armed = cheat_armed;
    system_instruments.cheat_reset = cheat_reset;
}
