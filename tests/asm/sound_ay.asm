; Plays a script of sound-chip register writes: each step is a count of
; (register, value) pairs, the pairs, and a number of frames to wait
; (HALT); a count of 255 ends it. Interrupts stay on as BASIC left them.
        org 32768
start:  ld hl,script
step:   ld a,(hl)
        inc hl
        cp 255
        ret z
        or a
        jr z,wait
        ld e,a
write:  ld bc,0xFFFD
        ld a,(hl)
        inc hl
        out (c),a
        ld b,0xBF
        ld a,(hl)
        inc hl
        out (c),a
        dec e
        jr nz,write
wait:   ld b,(hl)
        inc hl
halts:  halt
        djnz halts
        jr step

; Tone periods: A 254 (436.4 Hz), B 127 (872.8 Hz), C 320 (346.4 Hz); the
; volume steps on A at 1108.4 Hz (period 100); noise of period 16 on A;
; then the sixteen envelope shapes on a 5.5 kHz tone (period 20) with an
; envelope period of 1024 (a ramp of 147.8 ms), each 25 frames long and
; 12 frames apart.
script: db 5, 7,0x3F, 8,0, 9,0, 10,0, 1,0, 25
        db 4, 0,254, 1,0, 7,0x3E, 8,15, 25
        db 1, 8,0, 12
        db 4, 2,127, 3,0, 7,0x3D, 9,15, 25
        db 1, 9,0, 12
        db 4, 4,0x40, 5,0x01, 7,0x3B, 10,15, 25
        db 1, 10,0, 12
        db 3, 0,100, 7,0x3E, 8,15, 15
        db 1, 8,0, 12
        db 1, 8,12, 15
        db 1, 8,0, 12
        db 1, 8,9, 15
        db 1, 8,0, 12
        db 3, 6,16, 7,0x37, 8,15, 25
        db 1, 8,0, 12
        db 4, 0,20, 7,0x3E, 11,0x00, 12,0x04, 1
        db 2, 13,0, 8,0x10, 25
        db 1, 8,0, 12
        db 2, 13,1, 8,0x10, 25
        db 1, 8,0, 12
        db 2, 13,2, 8,0x10, 25
        db 1, 8,0, 12
        db 2, 13,3, 8,0x10, 25
        db 1, 8,0, 12
        db 2, 13,4, 8,0x10, 25
        db 1, 8,0, 12
        db 2, 13,5, 8,0x10, 25
        db 1, 8,0, 12
        db 2, 13,6, 8,0x10, 25
        db 1, 8,0, 12
        db 2, 13,7, 8,0x10, 25
        db 1, 8,0, 12
        db 2, 13,8, 8,0x10, 25
        db 1, 8,0, 12
        db 2, 13,9, 8,0x10, 25
        db 1, 8,0, 12
        db 2, 13,10, 8,0x10, 25
        db 1, 8,0, 12
        db 2, 13,11, 8,0x10, 25
        db 1, 8,0, 12
        db 2, 13,12, 8,0x10, 25
        db 1, 8,0, 12
        db 2, 13,13, 8,0x10, 25
        db 1, 8,0, 12
        db 2, 13,14, 8,0x10, 25
        db 1, 8,0, 12
        db 2, 13,15, 8,0x10, 25
        db 1, 8,0, 12
        db 255
        end start
