i = 0
rept 3
 db i, "AB"+i
i = i + 1
endr
x equ i*2
 dw x, $, -, +
- nop
+ rts
