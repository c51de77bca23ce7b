ZXGENDICT 1
Title=Sample General English-Russian
book=kniga
house=dom
water=voda
