enum $10
v: dsb 2
w: dsw 1
ende
 org $8000
 lda (v),y
 lda (v,x)
 jmp (w)
 ldx v,y
 asl a
 pad $8020, $ff
 align 8
 fillvalue 3
 dsb 2
 base $c000
$ = $d000
 dl 1,2
 dh 3
 error "x"
