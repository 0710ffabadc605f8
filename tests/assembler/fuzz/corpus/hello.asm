; hello.asm - the smallest program for the converter.
;
; It sets the PPU control register to 1 (name table at $2400) and returns to
; BASIC: lda #$01 / sta $2000 / rts, six bytes at $6000.
;
; The image layout the converter reads: a 16-byte header, then the bytes of
; $6000-$FFFF, with the end of the code in the NMI vector and the entry point
; in the RESET vector.

    .db "NES", $1A, 1, 0, 0, 0  ; 16-byte header, ignored by the converter
    .dsb 8

    .org $6000
start:
    lda #$01
    sta $2000
    rts
end:

    .org $FFFA                  ; pads up to the vectors
    .dw end, start, 0           ; NMI = end of code, RESET = entry point, IRQ unused
