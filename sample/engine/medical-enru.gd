ZXGENDICT 1
Title=Sample Medical English-Russian
heart=serdce
blood=krov
