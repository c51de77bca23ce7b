ZXGENDICT 1
Title=Medical
heart=serdce
