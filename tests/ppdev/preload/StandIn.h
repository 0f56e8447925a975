// The ppdev stand-in: a library preloaded into a test program (LD_PRELOAD) that stands in
// for the kernel's ppdev driver and parallel-port list, so that the program's own system
// calls (open, ioctl, close, read) reach simulated ports instead of real ones.
//
// The scene is the environment variable TARVIK_PPDEV_SCENE, read at every open of a node
// or kernel file; it is rebuilt, fresh, whenever its text changes (nodes still open keep
// the hardware of their own scene).
// Without the variable the stand-in lets every call through to the real system.
//
//   scene  = [ entry { ";" entry } ]
//   entry  = "parport" N "=" what { "," option }
//          | "noppdev"                 /proc/devices lists no ppdev driver
//   what   = kind "@" address [ "/" address ]
//                                      a port of that kind at that base (and high base)
//          | "noport"                  a node with no port behind it
//          | "nodriver"                a node with no driver behind it
//   kind   = "spp" | "ps2" | "epp" | "ecp"
//   option = "adapter"                 the programming adapter with an AT90S8535 in it
//          | "held"                    another driver (lp) has registered on the port
//          | "denied"                  the node is closed to this user
//          | "nonode"                  the kernel has the port, but /dev has no node for it
//   address: decimal, or hexadecimal with 0x. The high base defaults to base + 0x400 for
//   ECP ports and for the three legacy addresses, and to 0 elsewhere.
//
// What the kernel does and the stand-in does alike:
//   open of a missing /dev/parportN: ENOENT; of a node closed to the user: EACCES; of a
//     node whose major has no driver (ppdev not loaded): ENXIO. A node whose port is gone
//     opens, because ppdev registers with the port only at the first PPCLAIM.
//   PPEXCL: remembered for the registration; after it, 0 when already exclusive, else EINVAL.
//   PPCLAIM: registers (ENXIO: no port behind the node, or an exclusive registration
//     refused because another device is registered, or any registration refused because
//     an exclusive one exists), then claims; EINVAL when already claimed. The claim puts
//     the port into the device's saved state: control 0x0C on the first claim, ECR 0x34
//     (byte mode) on ECP ports. A claim that the kernel would make wait (the port claimed
//     by another device, possible only without PPEXCL) fails with EINTR here instead.
//   Every other request needs a claim (EINVAL otherwise). PPRELEASE saves the state;
//     PPRDATA, PPWDATA and PPRSTATUS reach the registers; PPRCONTROL reports the kernel's
//     copy of the four line bits only; PPWCONTROL and PPFCONTROL(mask, val) change only
//     those four bits (control = (control & ~mask) ^ val); PPDATADIR sets the direction
//     bit, which SPP ports do not have. Requests not listed here fail with EINVAL.
//   close releases a claim and ends the registration.
//   /proc/sys/dev/parport/parportN/base-addr: "base\thigh base\n" in decimal for every
//     port; .../devices/active: "lp" while another driver holds the port, else "none";
//     ioperm: EPERM, as for a process without CAP_SYS_RAWIO.
//
// The functions below let a test look at what the program did.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct TarvikPpdevCounters {
    unsigned nodeOpens;         // opens of /dev/parportN, successful or not
    unsigned claims;            // successful PPCLAIMs
    unsigned releases;          // PPRELEASEs and releases by close
    unsigned registerRequests;  // register requests served (data, status, control, direction)
    unsigned unclaimedRequests; // requests refused because the port was not claimed
    unsigned openNodes;         // nodes open now
};

// Present when the stand-in is loaded; returns 1.
int tarvik_ppdev_stand_in_loaded(void);
// The scene is built afresh at the next open; the log and the counters start again.
void tarvik_ppdev_stand_in_reset(void);
// The log and the counters start again; the scene stays as it is.
void tarvik_ppdev_stand_in_clear_log(void);
// Shares a platform::Clock of the test program with the simulated hardware (nullptr: the
// real clock), so that a virtual clock's Sleep also passes for the chip.
void tarvik_ppdev_stand_in_use_clock(void* clock);
void tarvik_ppdev_stand_in_counters(struct TarvikPpdevCounters* counters);
// Claim-related calls in order, one per line ("open /dev/parport0", "PPEXCL 0",
// "PPCLAIM 0 ENXIO", ...); the text's length, of which at most capacity - 1 characters and a
// terminating zero are copied.
size_t tarvik_ppdev_stand_in_log(char* buffer, size_t capacity);

enum TarvikPpdevRegister {
    kTarvikDataLatch = 0,  // what the port drives when its data lines are outputs
    kTarvikStatus = 1,     // raw status register
    kTarvikControl = 2,    // raw control register
    kTarvikEcr = 3,        // the ECR (ECP ports)
    kTarvikDataDriven = 4, // 1 while the data lines are outputs
};
// The simulated hardware of parportN, raw; -1 when there is none.
int tarvik_ppdev_stand_in_hardware(int parport, int which);
// A byte of the flash of the chip on parportN's adapter; -1 when there is none.
int tarvik_ppdev_stand_in_flash(int parport, unsigned byteAddress);

#ifdef __cplusplus
}
#endif
