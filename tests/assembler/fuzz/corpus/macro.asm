macro m a,b
@l: lda #a
 sta b,x
 bne @l
endm
 m 1, $10
 m <$1234, >$2000
