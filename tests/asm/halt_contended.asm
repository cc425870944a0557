; Halts in contended memory and notes what the interrupt finds. While it
; sits on the HALT the processor keeps fetching the byte after it, an opcode
; fetch of 4 T-states each, and in contended memory each of those waits for
; the ULA: through the picture the passes fall into step with the delay
; pattern, so the wake-up at the next frame comes at the same T-state from
; wherever the HALT started (before the picture). The handler (IM 2, the
; vector at 0x90FF as the bus reads 0xFF) stores R, which counted every
; pass, at 24581 after a NOP, and stops on a HALT with interrupts off. The word at 24579
; is the handler's address, where the test looks at the T-state.
        org 24576
        jp start
        dw woken
        db 0                    ; R as the handler found it
start:  di
        ld sp, 0xBF00
        ld hl, woken
        ld (0x90FF), hl
        ld a, 0x90
        ld i, a
        im 2
        xor a
        ld r, a
        ei
        halt
woken:  nop                     ; the test stops after it
        ld a, r
        ld (24581), a
        di
        halt
        end start
