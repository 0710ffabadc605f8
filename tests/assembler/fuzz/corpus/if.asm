if 1
 db 1
elseif 2
 db 2
else
 db 3
endif
ifdef X
endif
ifndef Y
 hex 0a 0B1c
endif
