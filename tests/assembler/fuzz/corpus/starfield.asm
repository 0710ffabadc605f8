; starfield.asm - a drifting starfield for Family Basic.
;
; The machine code keeps 16 stars in the RAM above the code window, at
; &H7F10-&H7F3F. Each CALL &H6000 moves every star left by its own speed
; (1, 2 or 4 pixels); a star that leaves at the left edge comes back at the
; right edge on a new random row with a new speed. The first CALL sets the
; stars up. BASIC only has to show them, for instance:
;
;   10 CLS
;   20 CALL &H6000
;   30 FOR I=0 TO 15
;   40 LOCATE PEEK(&H7F10+I)/8,PEEK(&H7F20+I)/8:PRINT "*";
;   50 NEXT
;   60 GOTO 10
;
; &H7F10-&H7F1F  x of each star in pixels (0-255)
; &H7F20-&H7F2F  y of each star in pixels, on a text line (16-200)
; &H7F30-&H7F3F  speed of each star in pixels per CALL

STARS = 16                      ; must fit the 16-byte tables below
MAGIC = $A5                     ; marks the tables as set up
SEED  = $1D2B                   ; any value but 0

; ---- RAM variables (not part of the image) ----
    .enum $7F00
initialized: .dsb 1             ; MAGIC once the stars are set up
seed:        .dsb 2             ; state of the random number generator
             .dsb $7F10 - $     ; the star tables start at &H7F10
star_x:      .dsb STARS
star_y:      .dsb STARS
star_speed:  .dsb STARS
    .ende

; ---- macros ----

; A = a random number from 0 to limit-1 (limit a power of two). Keeps X.
macro random_below limit
    jsr random
    and #limit - 1
endm

; Stores a 16-bit constant into a little-endian variable.
macro store16 var, value
    lda #<value
    sta var
    lda #>value
    sta var + 1
endm

; ---- the image ----
    .db "NES", $1A, 1, 0, 0, 0  ; 16-byte header, ignored by the converter
    .dsb 8

    .org $6000
start:
    lda initialized
    cmp #MAGIC
    beq step
    jsr setup

step:                           ; move every star, last one first
    ldx #STARS - 1
@move:
    lda star_x,x
    sec
    sbc star_speed,x
    sta star_x,x
    bcs @next                   ; no borrow: still on the screen
    jsr new_row                 ; wrapped round to the right edge
@next:
    dex
    bpl @move
    rts

; Scatters the stars over the whole screen and marks the tables as set up.
setup:
    store16 seed, SEED
    ldx #STARS - 1
-   jsr random
    sta star_x,x
    jsr new_row
    dex
    bpl -
    lda #MAGIC
    sta initialized
    rts

; Gives star X a random row and a random speed. Keeps X.
new_row:
    random_below 32
    tay
    lda row_pixels,y
    sta star_y,x
    random_below 4
    tay
    lda speeds,y
    sta star_speed,x
    rts

; A = the next byte of a 16-bit Galois shift register (taps $002D), which
; runs through all 65535 states other than 0. Keeps X; uses Y.
random:
    ldy #8
-   asl seed
    rol seed + 1
    bcc +
    lda seed
    eor #$2D
    sta seed
+   dey
    bne -
    lda seed
    rts

; ---- lookup tables ----

; Pixel row of a text line for each 5-bit random number: lines 2 to 25,
; the first eight of them twice so that all 32 entries are used.
row_pixels:
line = 0
    rept 32
    .db 16 + (line % 24) * 8
line = line + 1
    endr

speeds:
    .db 1, 2, 2, 4              ; slow stars are the most common

end_of_code:
    .org $FFFA                  ; pads up to the vectors
    .dw end_of_code, start, 0   ; NMI = end of code, RESET = entry point, IRQ unused
