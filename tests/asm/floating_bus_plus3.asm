; The +2A/+3's floating bus raced as floating_bus.asm races the 48K's: the
; screen's bitmap is cleared, every attribute is 0x38 but those of the top
; character row 0x46, and the wait reads port 0x0FFD until 0x47 comes, an
; attribute as the gate array's bus gives it (bit 0 set). Before the wait a
; store of 0 to 0x5B00 (contended memory) leaves 0x01 on the latched bus
; for the T-states the gate array reads nothing. The loop takes 31
; T-states (the +3 does not hold I/O), 7 more than a multiple of 8, so its
; reads move through the gate array's 8 T-states of reads. The word at
; 32771 is the address of `done`. Interrupts off.
        org 32768
        jp start
        dw done
start:  di
        ld hl, 0x4000
        ld de, 0x4001
        ld bc, 6143
        ld (hl), 0
        ldir
        ld hl, 0x5800
        ld de, 0x5801
        ld bc, 767
        ld (hl), 0x38
        ldir
        ld hl, 0x5800
        ld de, 0x5801
        ld bc, 31
        ld (hl), 0x46
        ldir
        xor a
        ld (0x5B00), a
        ld b, 0x47
        ld h, 0x0F
wait:   ld a, h                 ; 4
        in a, (0xFD)            ; 11: 0x0FFD, the byte taken at its last T-state
        cp b                    ; 4
        jr nz, wait             ; 12
done:   jr done                 ; 7 T-states after the not taken JR
        end start
