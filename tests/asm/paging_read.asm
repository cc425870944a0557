; Reads port 0x7FFD, which on the 128K pages memory: the paging latch takes
; the byte on the data bus, the floating bus, as if written. Banks 3 and 7
; are marked with their numbers at 0xC000 (bank 0 with 0), the screen's
; bitmap and attributes all hold 0x13 (bank 3, ROM 1, the normal screen,
; unlocked), then the IN at `read` (the test sets the frame T-state before
; it) and the bank found at 0xC000 after it. The words at 32771 and 32773
; are the addresses of `read` and `done`; the byte read and the bank are
; stored at 32775 and 32776. Interrupts off.
        org 32768
        jp start
        dw read
        dw done
        db 0, 0                 ; the byte read, the bank at 0xC000 after it
start:  di
        ld bc, 0x7FFD
        ld a, 0x13
        out (c), a
        ld a, 3
        ld (0xC000), a
        ld a, 0x17
        out (c), a
        ld a, 7
        ld (0xC000), a
        ld a, 0x10
        out (c), a
        xor a
        ld (0xC000), a
        ld hl, 0x4000
        ld de, 0x4001
        ld bc, 6911
        ld (hl), 0x13
        ldir
        ld a, 0x7F
read:   in a, (0xFD)            ; 0x7FFD; its I/O cycle starts 7 T-states in
        ld (32775), a
        ld a, (0xC000)
        ld (32776), a
done:   jr done
        end start
